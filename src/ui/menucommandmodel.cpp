// SPDX-License-Identifier: MIT
#include "menucommandmodel.h"

using namespace Qt::StringLiterals;

// Builds a fixed list once per model and serves it to QML through roles. The pages come from
// VellPages::table, so the table's order is the menu's order and a new page there gets a row here
// without further work.
QList<MenuCommandModel::Command> MenuCommandModel::commands()
{
    QList<Command> commands{{u"Search Lumarin"_s, u"Ctrl+K"_s, Action::Search}};
    for (const VellPages::Info &page : VellPages::table)
        commands.append({page.title.toString(), page.shortcut.toString(), Action::ShowPage, page.page});
    commands.append({u"Network activity"_s, u"Ctrl+Shift+N"_s, Action::NetworkActivity});
    return commands;
}

int MenuCommandModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : int(m_commands.size());
}

QVariant MenuCommandModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Command &command = m_commands.at(index.row());
    switch (role) {
    case TitleRole:
        return command.title;
    case ShortcutRole:
        return command.shortcut;
    case CommandRole:
        // Read this role before PageRole: the search and network rows keep the default page, Home,
        // which means nothing for them.
        return int(command.action);
    case PageRole:
        return int(command.page);
    default:
        return {};
    }
}

QHash<int, QByteArray> MenuCommandModel::roleNames() const
{
    return {{TitleRole, "title"}, {ShortcutRole, "shortcut"}, {CommandRole, "command"}, {PageRole, "page"}};
}
