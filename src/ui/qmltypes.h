#pragma once

// Makes the core library's models and records known to QML without the core depending on QML.

#include "app/lumarinapp.h"
#include "app/lumarinstate.h"
#include "app/vellpage.h"

#include <QtQml/qqml.h>

// Registered as a namespace so QML reaches the enumeration as VellPage.Home and so on.
namespace VellPageForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(VellPages)
QML_NAMED_ELEMENT(VellPage)
} // namespace VellPageForeign

struct LumarinAppForeign {
    Q_GADGET
    QML_FOREIGN(LumarinApp)
    QML_NAMED_ELEMENT(LumarinApp)
    QML_UNCREATABLE("Created once by the application")
};

struct LumarinStateForeign {
    Q_GADGET
    QML_FOREIGN(LumarinState)
    QML_NAMED_ELEMENT(LumarinState)
    QML_UNCREATABLE("Owned by LumarinApp")
};
