#pragma once

#include <QWidget>

class QLabel;

// The "About" tab: the program's icon, name and description, a divider and
// three facts, each beside a symbol. No controls, no state.
class AboutSettingsView : public QWidget {
    Q_OBJECT

public:
    // `iconPath` names the program's icon; without one the 64 by 64 frame stays empty.
    explicit AboutSettingsView(const QString &iconPath = QStringLiteral(":/QuorrivelIcon.svg"),
                               QWidget *parent = nullptr);

    QLabel *iconLabel() const { return m_icon; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *descriptionLabel() const { return m_description; }
    // The three fact rows, top to bottom; each holds a symbol and a text.
    const QList<QWidget *> &factRows() const { return m_facts; }

    // The texts and symbol names of the facts, top to bottom.
    struct Fact {
        QString text;
        QString symbol;
    };
    static QList<Fact> facts();

private:
    QLabel *m_icon = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_description = nullptr;
    QList<QWidget *> m_facts;
};
