// SPDX-License-Identifier: MIT
#include "uiautomation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QKeySequence>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>

// Turns JSON lines from a local socket into input for the window and reports what its item tree
// holds. The constructor accepts clients, serve splits their input into lines, and answer picks
// the operation and gives back one object, which serve writes as one line. Key and type requests
// go straight to the window; the others first pass through matches, which searches the tree anew
// each time, so no item pointer is kept between requests.
Q_LOGGING_CATEGORY(lcAutomation, "lumarin.automation", QtInfoMsg)

using namespace Qt::StringLiterals;

namespace {

QJsonObject failure(const QString &message)
{
    return {{u"error"_s, message}};
}

// A popup's own name sits on the popup, not on the item that shows it.
QString nameOf(const QQuickItem *item)
{
    // parent() is the QObject owner, here the popup; parentItem() would give the visual parent
    // instead.
    if (item->objectName().isEmpty() && item->parent() && item->inherits("QQuickPopupItem"))
        return item->parent()->objectName();
    return item->objectName();
}

// Every visible item under `root`, parents before children.
QList<QQuickItem *> visibleItemsUnder(QQuickItem *root)
{
    QList<QQuickItem *> items;
    QList<QQuickItem *> queue{root};
    while (!queue.isEmpty()) {
        QQuickItem *item = queue.takeFirst();
        // Skipping a hidden item skips its whole subtree, whose items cannot be visible either.
        if (!item->isVisible())
            continue;
        items.append(item);
        // Children join the end of the queue, so the order is level by level: a root with A
        // (holding A1) and B gives root, A, B, A1. A request's "index" counts in this order.
        queue += item->childItems();
    }
    return items;
}

// Moves every scrolling ancestor so that the item lies inside its viewport.
void scrollIntoView(QQuickItem &item)
{
    for (QQuickItem *ancestor = item.parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        if (!ancestor->inherits("QQuickFlickable"))
            continue;
        auto *content = ancestor->property("contentItem").value<QQuickItem *>();
        // In the content item's coordinates the area compares directly with contentY. It is mapped
        // afresh for each ancestor, so an inner scroll is already accounted for.
        const QRectF area = item.mapRectToItem(content, item.boundingRect());
        const qreal top = ancestor->property("contentY").toReal();
        if (area.top() >= top && area.bottom() <= top + ancestor->height())
            continue;
        const qreal origin = ancestor->property("originY").toReal();
        // The max keeps last from falling below origin when the content is shorter than the
        // viewport, since std::clamp needs ordered bounds. With origin 0, content 1000 and
        // viewport 400, last is 600; an item centred at 900 asks for 700 and gets 600.
        const qreal last = origin + std::max(0.0, ancestor->property("contentHeight").toReal() - ancestor->height());
        ancestor->setProperty("contentY", std::clamp(area.center().y() - ancestor->height() / 2, origin, last));
    }
}

} // namespace

void UiAutomation::listenIfAsked(QQuickWindow &window)
{
    const QString path = qEnvironmentVariable("LUMARIN_AUTOMATION_SOCKET");
    if (path.isEmpty())
        return;
    auto *automation = new UiAutomation(window);
    // Must precede listen, which creates the socket with these access rights.
    automation->m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A failure is only logged; the application runs on without the hook.
    if (!automation->m_server->listen(path))
        qCWarning(lcAutomation, "automation socket %s: %s", qPrintable(path),
            qPrintable(automation->m_server->errorString()));
}

UiAutomation::UiAutomation(QQuickWindow &window)
    : QObject(&window)
    , m_window(window)
    , m_server(new QLocalServer(this))
{
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *client = m_server->nextPendingConnection())
            serve(client);
    });
}

void UiAutomation::serve(QLocalSocket *client)
{
    connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
    connect(client, &QLocalSocket::readyRead, this, [this, client] {
        // One readyRead can bring several lines or part of one; a partial line stays buffered
        // until its newline arrives.
        while (client->canReadLine()) {
            // Malformed JSON becomes an empty object, which answer rejects as an unknown request,
            // so the client still gets its one reply.
            const QJsonObject request = QJsonDocument::fromJson(client->readLine()).object();
            client->write(QJsonDocument(answer(request)).toJson(QJsonDocument::Compact) + '\n');
        }
    });
}

QJsonObject UiAutomation::answer(const QJsonObject &request)
{
    const QString op = request.value(u"op"_s).toString();
    if (op == u"key"_s) {
        const QKeySequence sequence(request.value(u"sequence"_s).toString());
        if (sequence.isEmpty())
            return failure(u"no key sequence"_s);
        // Only the first combination is sent: "Ctrl+K, Ctrl+1" presses just Ctrl+K.
        QTest::keyClick(&m_window, sequence[0].key(), sequence[0].keyboardModifiers());
        return {{u"ok"_s, true}};
    }
    if (op == u"type"_s) {
        for (const QChar character : request.value(u"text"_s).toString())
            QTest::keyClick(&m_window, character.toLatin1());
        return {{u"ok"_s, true}};
    }

    const QList<QQuickItem *> found = matches(request);
    if (op == u"count"_s)
        return {{u"count"_s, found.size()}};
    // A missing index reads as 0, the first match. Out of range gives null, which state reports as
    // not found and click as an error.
    const qsizetype index = request.value(u"index"_s).toInt();
    QQuickItem *item = index >= 0 && index < found.size() ? found.at(index) : nullptr;
    if (op == u"state"_s)
        return state(item, request.value(u"property"_s).toString());
    if (op == u"click"_s)
        return item ? click(*item)
                    : failure(u"no visible control matches "_s
                        + QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)));
    return failure(u"unknown request “"_s + op + u"”"_s);
}

QList<QQuickItem *> UiAutomation::matches(const QJsonObject &selector) const
{
    QQuickItem *root = m_window.contentItem();
    const QString within = selector.value(u"within"_s).toString();
    if (!within.isEmpty()) {
        const QList<QQuickItem *> all = visibleItemsUnder(root);
        // The first hit in level order, so the shallowest item of that name wins. It stays among
        // the candidates itself.
        const auto ancestor = std::ranges::find(all, within, nameOf);
        if (ancestor == all.end())
            return {};
        root = *ancestor;
    }
    const QString name = selector.value(u"name"_s).toString();
    const QJsonValue text = selector.value(u"text"_s);
    QList<QQuickItem *> found = visibleItemsUnder(root);
    // An absent field filters nothing, so an empty selector matches every visible item. An empty
    // "text" does filter: it keeps items whose text is empty or that have no such property.
    found.removeIf([&](QQuickItem *item) {
        return (!name.isEmpty() && nameOf(item) != name)
            || (text.isString() && item->property("text").toString() != text.toString());
    });
    return found;
}

QJsonObject UiAutomation::click(QQuickItem &item)
{
    scrollIntoView(item);
    // Mapped after scrolling, which may have moved the item.
    const QPointF centre = item.mapToScene(item.boundingRect().center());
    if (!QRectF(QPointF(), m_window.size()).contains(centre))
        return failure(u"the control lies outside the window"_s);
    QTest::mouseClick(&m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    // Says that the click was sent, not that the control acted on it.
    return {{u"ok"_s, true}};
}

QJsonObject UiAutomation::state(QQuickItem *item, const QString &property) const
{
    // Absence is an ordinary answer here, so a client can poll until a control appears.
    if (!item)
        return {{u"found"_s, false}};
    const QRectF area = item->mapRectToScene(item->boundingRect());
    QJsonObject state{
        {u"found"_s, true},
        {u"area"_s, QJsonArray{area.x(), area.y(), area.width(), area.height()}},
        {u"enabled"_s, item->isEnabled()},
        {u"text"_s, item->property("text").toString()},
        {u"checked"_s, item->property("checked").toBool()},
    };
    // An item without the named property yields null.
    if (!property.isEmpty())
        state.insert(u"value"_s, QJsonValue::fromVariant(item->property(property.toUtf8().constData())));
    return state;
}
