#pragma once

#include "model/DrawingStroke.h"

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

// Strokes are immutable once committed and shared by the live list and every
// snapshot; an edit replaces a stroke with a changed copy.
using StrokePtr = std::shared_ptr<const DrawingStroke>;

// An ordered list of strokes that is cheap to copy: the strokes sit in shared
// blocks, and a copy shares every block until one of the copies changes it
// (only that block is then copied). Every block but the last is full.
class StrokeList {
public:
    static constexpr std::size_t blockSize = 128;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = StrokePtr;
        using difference_type = std::ptrdiff_t;
        using pointer = const StrokePtr *;
        using reference = const StrokePtr &;

        const_iterator() = default;
        const_iterator(const StrokeList *list, std::size_t index) : m_list(list), m_index(index) {}
        reference operator*() const { return (*m_list)[m_index]; }
        pointer operator->() const { return &(*m_list)[m_index]; }
        reference operator[](difference_type n) const {
            return (*m_list)[std::size_t(difference_type(m_index) + n)];
        }
        const_iterator &operator++() { return ++m_index, *this; }
        const_iterator operator++(int) { return {m_list, m_index++}; }
        const_iterator &operator--() { return --m_index, *this; }
        const_iterator operator--(int) { return {m_list, m_index--}; }
        const_iterator &operator+=(difference_type n) {
            return m_index = std::size_t(difference_type(m_index) + n), *this;
        }
        const_iterator &operator-=(difference_type n) { return *this += -n; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator &a, const const_iterator &b) {
            return difference_type(a.m_index) - difference_type(b.m_index);
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b) {
            return a.m_index == b.m_index;
        }
        friend auto operator<=>(const const_iterator &a, const const_iterator &b) {
            return a.m_index <=> b.m_index;
        }

    private:
        const StrokeList *m_list = nullptr;
        std::size_t m_index = 0;
    };

    StrokeList() = default;
    StrokeList(std::initializer_list<StrokePtr> strokes);
    template <typename It> StrokeList(It first, It last) {
        for (; first != last; ++first)
            push_back(*first);
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const StrokePtr &operator[](std::size_t i) const { return (*m_blocks[i / blockSize])[i % blockSize]; }
    const StrokePtr &front() const { return (*this)[0]; }
    const StrokePtr &back() const { return (*this)[m_size - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_size}; }

    void push_back(StrokePtr stroke);
    void replace(std::size_t i, StrokePtr stroke);
    // Removes every stroke for which `remove` holds, keeping the order of the rest.
    template <typename Pred> void removeIf(Pred remove) {
        StrokeList kept;
        for (const StrokePtr &s : *this) {
            if (!remove(s))
                kept.push_back(s);
        }
        *this = std::move(kept);
    }

    // The same strokes (not merely equal ones) in the same order.
    bool operator==(const StrokeList &other) const;

private:
    using Block = std::vector<StrokePtr>;
    Block &writableBlock(std::size_t blockIndex);

    std::vector<std::shared_ptr<Block>> m_blocks; // a block shared by two lists is never written
    std::size_t m_size = 0;
};
