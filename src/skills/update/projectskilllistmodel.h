// SPDX-License-Identifier: MIT
#pragma once

#include "platform/tone.h"
#include "skills/core/skillscope.h"
#include "skills/update/skillrestore.h"

#include <QAbstractListModel>

class InstalledSkillStore;

// One project's skills as its lock names them: a row per locked skill and agent, with what its copy in
// the project is, and a row for each copy Lumarin installed there that the lock no longer names. Read
// offline; `reload` reads the lock and the folders again.
class ProjectSkillListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QString folder READ folder CONSTANT FINAL)
    Q_PROPERTY(QString title READ title CONSTANT FINAL)
    Q_PROPERTY(int count READ count NOTIFY changed FINAL)
    // Why the lock can't be read, or that there is none; empty while it can.
    Q_PROPERTY(QString problem READ problem NOTIFY changed FINAL)
    // Restoring would install or update something.
    Q_PROPERTY(bool restorable READ restorable NOTIFY changed FINAL)

public:
    enum class State { Installed, MissingHere, Differs, EditedHere, UpdateAvailable, NotLocked };
    Q_ENUM(State)
    enum Role {
        NameRole = Qt::UserRole + 1,
        AgentRole,     // "Claude Code", …
        StateRole,     // State
        StateTextRole, // "Installed", "Missing here", …
        DetailRole,    // why a copy is left as it is, and how it differs
        PathRole,      // the copy's folder
        DisplayPathRole,
        RecordRole, // Lumarin's record of the copy, when it installed it; else undefined
        ToneRole,   // Tone: the colour the state is shown in
    };
    Q_ENUM(Role)

    ProjectSkillListModel(const InstalledSkillStore *store, SkillScope scope, QObject *parent = nullptr);

    [[nodiscard]] QString folder() const { return m_scope.project; }
    [[nodiscard]] QString title() const { return m_scope.title(); }
    [[nodiscard]] int count() const { return rowCount(); }
    [[nodiscard]] QString problem() const { return m_problem; }
    [[nodiscard]] bool restorable() const;
    Q_INVOKABLE void reload();

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] static QString stateText(State state);
    [[nodiscard]] static Tone stateTone(State state);

Q_SIGNALS:
    void changed();

private:
    struct Row {
        QString name;
        SkillTarget agent = SkillTarget::Codex;
        State state = State::Installed;
        QString detail;
        std::optional<ManagedSkill> record;
    };
    void addRows(const SkillRestore::Step &step);

    const InstalledSkillStore *m_store;
    SkillScope m_scope;
    QList<Row> m_rows;
    QString m_problem;
};
