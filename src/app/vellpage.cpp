// SPDX-License-Identifier: MIT
#include "vellpage.h"

#include <algorithm>

namespace {
// The table lists the pages in their enumeration's order, so a page's row is its value.
constexpr bool inOrder()
{
    for (std::size_t i = 0; i < VellPages::table.size(); ++i) {
        if (VellPages::table[i].page != VellPages::all[i])
            return false;
    }
    return VellPages::table.size() == VellPages::all.size();
}
// The check is against `all`, so `all` must keep the enumeration's order too; a row out of step
// with it fails the build.
static_assert(inOrder());
} // namespace

// There is no bounds check: `page` must be one of the enumerators, as its value is the index.
const VellPages::Info &VellPages::info(VellPage page)
{
    return table[std::size_t(page)];
}

QString VellPages::rawValue(VellPage page)
{
    return info(page).title.toString();
}

QString VellPages::symbol(VellPage page)
{
    return info(page).symbol.toString();
}

QString VellPages::subtitle(VellPage page, AppPlatform platform)
{
    const Info &facts = info(page);
    // An empty Mac line means the other one serves both platforms, as it does for every page but
    // Apps.
    if (platform == AppPlatform::MacOS && !facts.macSubtitle.isEmpty())
        return facts.macSubtitle.toString();
    return facts.subtitle.toString();
}

QString VellPages::actionName(VellPage page)
{
    return info(page).action.toString();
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
    // Titles differ from the enumerators' names: "Discover" finds the first row, Home, and
    // "Skills" finds Discover.
    const auto found = std::ranges::find(table, text, &Info::title);
    return found == table.end() ? std::nullopt : std::optional(found->page);
}
