// SPDX-License-Identifier: MIT
#pragma once

#include "app/vellpage.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The application menu's commands in menu order: search, a command per page with the page's title and
// shortcut, and the network activity. Their shortcuts work whether or not the menu is open.
class MenuCommandModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT

public:
    enum class Action { Search, ShowPage, NetworkActivity };
    Q_ENUM(Action)
    enum Role { TitleRole = Qt::UserRole + 1, ShortcutRole, CommandRole, PageRole };
    Q_ENUM(Role)

    struct Command {
        QString title;
        QString shortcut;
        Action action = Action::ShowPage;
        VellPage page = VellPage::Home; // for ShowPage
    };
    [[nodiscard]] static QList<Command> commands();

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    QList<Command> m_commands = commands();
};
