#pragma once

#include "app/lumarinstate.h"

#include <QObject>

// The root of the object graph: runs the one-time migration first, then creates the long-lived
// models every screen shares, in a fixed order, and keeps them for the life of the process.
class LumarinApp : public QObject
{
    Q_OBJECT
    Q_PROPERTY(LumarinState *state READ state CONSTANT)

public:
    explicit LumarinApp(QObject *parent = nullptr);

    [[nodiscard]] LumarinState *state() const { return m_state; }

private:
    LumarinState *m_state = nullptr;
};
