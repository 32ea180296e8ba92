// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// Whether the desktop prefers a dark colour scheme, following changes live: the freedesktop
// appearance portal where one runs, else the lightness of the platform palette.
class DesktopAppearance : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged FINAL)

public:
    explicit DesktopAppearance(QObject *parent = nullptr);
    [[nodiscard]] bool dark() const { return m_dark; }

Q_SIGNALS:
    void darkChanged();

private Q_SLOTS:
    void settingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void setDark(bool dark);
    bool eventFilter(QObject *watched, QEvent *event) override;

    bool m_dark = false;
    bool m_portal = false;
};
