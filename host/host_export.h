/*
 * Exports marked symbols when VESMIRA_HOST_BUILD is defined, imports them otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VESMIRA_HOST_BUILD)
#define VESMIRA_HOST_EXPORT Q_DECL_EXPORT
#else
#define VESMIRA_HOST_EXPORT Q_DECL_IMPORT
#endif
