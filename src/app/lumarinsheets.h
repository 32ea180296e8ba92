// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QObject>

#include <functional>

// The sheets over the main window, in the order they opened: the top one has the focus and Escape.
// Each sheet's owner opens it when its story starts (an inspection, a selected skill) and says so
// through its own flag; the stack follows those flags and closes a sheet through its owner, so the
// owner can let go of what the sheet showed.
class LumarinSheets : public QObject
{
    Q_OBJECT
    // A sheet is up: page commands wait, so the page behind it never changes unseen.
    Q_PROPERTY(bool anyOpen READ anyOpen NOTIFY changed FINAL)
    Q_PROPERTY(Sheet top READ top NOTIFY changed FINAL)

public:
    enum class Sheet {
        None,
        Account,
        SkillDetails,
        RepoDetails,
        Inspector,
        Release,
        UpdateReview,
        ProjectReview,
        NetworkActivity,
    };
    Q_ENUM(Sheet)

    explicit LumarinSheets(QObject *parent = nullptr);

    // Follows `owner`'s flag: `isOpen` is read whenever `signal` fires, and `close` lowers the flag.
    template<typename Owner, typename Signal>
    void track(Sheet sheet, Owner *owner, Signal signal, std::function<bool()> isOpen, std::function<void()> close)
    {
        m_closers.append({sheet, std::move(close)});
        connect(owner, signal, this, [this, sheet, isOpen] { setOpen(sheet, isOpen()); });
        setOpen(sheet, isOpen());
    }

    [[nodiscard]] bool anyOpen() const { return !m_open.isEmpty(); }
    [[nodiscard]] Sheet top() const { return m_open.isEmpty() ? Sheet::None : m_open.last(); }
    [[nodiscard]] const QList<Sheet> &open() const { return m_open; }
    Q_INVOKABLE [[nodiscard]] bool isOpen(LumarinSheets::Sheet sheet) const { return m_open.contains(sheet); }
    // Closes the sheet through its owner; a sheet that isn't open stays closed.
    Q_INVOKABLE void close(LumarinSheets::Sheet sheet);

Q_SIGNALS:
    void changed();

private:
    struct Closer {
        Sheet sheet;
        std::function<void()> close;
    };
    void setOpen(Sheet sheet, bool open);

    QList<Sheet> m_open;
    QList<Closer> m_closers;
};
