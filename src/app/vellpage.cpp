// SPDX-License-Identifier: MIT
#include "vellpage.h"

using namespace Qt::StringLiterals;

QString VellPages::rawValue(VellPage page)
{
    switch (page) {
    case VellPage::Home:
        return u"Discover"_s;
    case VellPage::Discover:
        return u"Skills"_s;
    case VellPage::Apps:
        return u"Apps"_s;
    case VellPage::Saved:
        return u"My Library"_s;
    case VellPage::Updates:
        return u"Updates"_s;
    case VellPage::Settings:
        return u"Settings"_s;
    }
    Q_UNREACHABLE();
    return {};
}

QString VellPages::symbol(VellPage page)
{
    switch (page) {
    case VellPage::Home:
        return u"house.fill"_s;
    case VellPage::Discover:
        return u"sparkles"_s;
    case VellPage::Apps:
        return u"app.badge"_s;
    case VellPage::Saved:
        return u"square.stack.3d.up"_s;
    case VellPage::Updates:
        return u"arrow.down.to.line.compact"_s;
    case VellPage::Settings:
        return u"gearshape"_s;
    }
    Q_UNREACHABLE();
    return {};
}

QString VellPages::actionName(VellPage page)
{
    switch (page) {
    case VellPage::Home:
        return u"discover"_s;
    case VellPage::Discover:
        return u"skills"_s;
    case VellPage::Apps:
        return u"apps"_s;
    case VellPage::Saved:
        return u"library"_s;
    case VellPage::Updates:
        return u"updates"_s;
    case VellPage::Settings:
        return u"settings"_s;
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<VellPage> VellPages::fromActionName(QStringView name)
{
    for (VellPage page : all) {
        if (actionName(page) == name)
            return page;
    }
    return std::nullopt;
}

std::optional<VellPage> VellPages::fromRawValue(QStringView text)
{
    for (VellPage page : all) {
        if (rawValue(page) == text)
            return page;
    }
    return std::nullopt;
}
