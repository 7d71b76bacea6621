/*
 * Exports the library's classes and functions while building it, imports them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VESMIRA_LIBRARY_BUILD)
#define VESMIRA_LIBRARY_EXPORT Q_DECL_EXPORT
#else
#define VESMIRA_LIBRARY_EXPORT Q_DECL_IMPORT
#endif
