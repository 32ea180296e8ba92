// SPDX-License-Identifier: MIT
#include "projectskilllistmodel.h"

#include "skills/local/installedskillstore.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;
using Action = SkillRestore::Step::Action;

ProjectSkillListModel::ProjectSkillListModel(const InstalledSkillStore *store, SkillScope scope, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(store)
    , m_scope(std::move(scope))
{
    connect(store, &InstalledSkillStore::installedChanged, this, &ProjectSkillListModel::reload);
    reload();
}

namespace {

QString differencesText(const SkillFileDifferences &differences)
{
    QStringList lines;
    for (const QString &path : differences.modified)
        lines.append(u"Modified: "_s + path);
    for (const QString &path : differences.missing)
        lines.append(u"Missing: "_s + path);
    for (const QString &path : differences.extra)
        lines.append(u"Extra: "_s + path);
    for (const QString &mode : differences.unsafe)
        lines.append(u"Unsafe mode: "_s + mode);
    return lines.join(u'\n');
}

} // namespace

void ProjectSkillListModel::addRows(const SkillRestore::Step &step)
{
    for (SkillTarget agent : step.agents) {
        Row row{step.entry.name, agent, State::Installed, {}, std::nullopt};
        const QString raw = SkillTargets::rawValue(agent);
        for (const ManagedSkill &record : m_store->installedIn(m_scope)) {
            if (record.skillName == step.entry.name && record.target == raw)
                row.record = record;
        }
        switch (step.action) {
        case Action::Nothing:
            break;
        case Action::Install:
            row.state = State::MissingHere;
            row.record.reset(); // its folder is gone
            break;
        case Action::Update:
            row.state = State::UpdateAvailable;
            break;
        case Action::Refuse:
            row.state = step.records.isEmpty() ? State::Differs : State::EditedHere;
            row.detail = step.reason + u'\n' + differencesText(step.differences);
            break;
        }
        m_rows.append(row);
    }
}

void ProjectSkillListModel::reload()
{
    beginResetModel();
    m_rows.clear();
    const Expected<SkillRestore::Plan, SkillFailure> plan = SkillRestore::plan(*m_store, m_scope);
    m_problem = plan ? QString() : plan.error().description();
    for (const SkillRestore::Step &step : plan ? plan->steps : QList<SkillRestore::Step>())
        addRows(step);
    // Copies Lumarin put here that the lock no longer names, as after a teammate removed them.
    for (const ManagedSkill &record : m_store->installedIn(m_scope)) {
        const bool listed
            = std::ranges::any_of(m_rows, [&](const Row &row) { return row.record && row.record->id == record.id; });
        if (!listed)
            m_rows.append({record.skillName, *SkillTargets::fromRawValue(record.target), State::NotLocked,
                u"Installed here by Lumarin, but the lock doesn't name it."_s, record});
    }
    endResetModel();
    Q_EMIT changed();
}

bool ProjectSkillListModel::restorable() const
{
    return std::ranges::any_of(
        m_rows, [](const Row &row) { return row.state == State::MissingHere || row.state == State::UpdateAvailable; });
}

int ProjectSkillListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ProjectSkillListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Row &row = m_rows.at(index.row());
    const QString path = AgentFolders::place(row.agent, m_scope.project, true).path() + u'/' + row.name;
    switch (role) {
    case NameRole:
    case Qt::DisplayRole:
        return row.name;
    case AgentRole:
        return SkillTargets::rawValue(row.agent);
    case StateRole:
        return int(row.state);
    case StateTextRole:
        return stateText(row.state);
    case DetailRole:
        return row.detail.trimmed();
    case PathRole:
        return path;
    case DisplayPathRole:
        return homeRelativePath(path);
    case RecordRole:
        return row.record ? QVariant::fromValue(*row.record) : QVariant();
    case ToneRole:
        return int(stateTone(row.state));
    }
    return {};
}

QHash<int, QByteArray> ProjectSkillListModel::roleNames() const
{
    return {{NameRole, "name"}, {AgentRole, "agent"}, {StateRole, "state"}, {StateTextRole, "stateText"},
        {DetailRole, "detail"}, {PathRole, "path"}, {DisplayPathRole, "displayPath"}, {RecordRole, "record"},
        {ToneRole, "tone"}};
}

namespace {
using State = ProjectSkillListModel::State;
using Row = ToneRow<State>;
constexpr std::array states{
    Row{State::Installed, u"Installed", Tone::Positive},
    Row{State::MissingHere, u"Missing here", Tone::Accent},
    Row{State::Differs, u"Differs", Tone::Caution},
    Row{State::EditedHere, u"Edited here", Tone::Caution},
    Row{State::UpdateAvailable, u"Update available", Tone::Accent},
    Row{State::NotLocked, u"Not in the lock", Tone::Caution},
};

const Row &infoOf(State state)
{
    return toneRowOf(states, state);
}
} // namespace

QString ProjectSkillListModel::stateText(State state)
{
    return infoOf(state).text.toString();
}

Tone ProjectSkillListModel::stateTone(State state)
{
    return infoOf(state).tone;
}
