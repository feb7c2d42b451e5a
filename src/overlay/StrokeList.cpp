/*
 * Keeps shared stroke pointers in fixed-size blocks that copies of the list share; every write
 * goes through writableBlock, which first duplicates a block another list still holds.
 */
#include "overlay/StrokeList.h"

#include <algorithm>

StrokeList::StrokeList(std::initializer_list<StrokePtr> strokes) {
    for (const StrokePtr &s : strokes)
        push_back(s);
}

StrokeList::Block &StrokeList::writableBlock(std::size_t blockIndex) {
    std::shared_ptr<Block> &block = m_blocks[blockIndex];
    // A count above one means another list holds this block, and writing in place would change
    // that list too.
    if (block.use_count() > 1)
        block = std::make_shared<Block>(*block);
    return *block;
}

void StrokeList::push_back(StrokePtr stroke) {
    // No block yet, or a full last one, starts a new block: at size 128, block 1 is made.
    if (m_size % blockSize == 0) {
        m_blocks.push_back(std::make_shared<Block>());
        m_blocks.back()->reserve(blockSize);
    }
    writableBlock(m_blocks.size() - 1).push_back(std::move(stroke));
    ++m_size;
}

void StrokeList::replace(std::size_t i, StrokePtr stroke) {
    writableBlock(i / blockSize)[i % blockSize] = std::move(stroke);
}

bool StrokeList::operator==(const StrokeList &other) const {
    if (m_size != other.m_size)
        return false;
    for (std::size_t b = 0; b < m_blocks.size(); ++b) {
        // One shared block needs no element check; otherwise the pointers are compared, not the
        // strokes.
        if (m_blocks[b] != other.m_blocks[b] && *m_blocks[b] != *other.m_blocks[b])
            return false;
    }
    return true;
}
