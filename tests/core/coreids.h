#pragma once

#include "core/coredescriptor.h"

#include <QList>
#include <QStringList>

// The ids of a list of table rows, for comparing lookups with expected ids.
inline QStringList coreIds(const QList<const vesmira::CoreDescriptor*>& cores)
{
    QStringList result;
    for (const vesmira::CoreDescriptor* core : cores)
        result.append(core->id);
    return result;
}

inline QStringList coreIds(const QList<vesmira::CoreDescriptor>& cores)
{
    QStringList result;
    for (const vesmira::CoreDescriptor& core : cores)
        result.append(core.id);
    return result;
}
