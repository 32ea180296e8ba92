// SPDX-License-Identifier: MIT
#include "lumarinsheets.h"

#include <algorithm>

// Keeps the open sheets in opening order. close() only calls the owner's closer; the sheet leaves
// the list when the owner's signal brings setOpen() a false flag.
LumarinSheets::LumarinSheets(QObject *parent)
    : QObject(parent)
{
}

void LumarinSheets::close(Sheet sheet)
{
    if (!isOpen(sheet))
        return;
    const auto closer = std::ranges::find(m_closers, sheet, &Closer::sheet);
    if (closer != m_closers.end())
        closer->close();
}

void LumarinSheets::setOpen(Sheet sheet, bool open)
{
    if (open == isOpen(sheet))
        return;
    if (open)
        m_open.append(sheet);
    else
        m_open.removeOne(sheet);
    Q_EMIT changed();
}
