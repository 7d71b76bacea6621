/*
 * Exports the marked symbols while the core library is built and imports them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VESMIRA_CORE_BUILD)
#define VESMIRA_CORE_EXPORT Q_DECL_EXPORT
#else
#define VESMIRA_CORE_EXPORT Q_DECL_IMPORT
#endif
