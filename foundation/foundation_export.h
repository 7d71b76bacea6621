/*
 * Marks functions exported when building the library, imported when using it.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VESMIRA_FOUNDATION_BUILD)
#define VESMIRA_FOUNDATION_EXPORT Q_DECL_EXPORT
#else
#define VESMIRA_FOUNDATION_EXPORT Q_DECL_IMPORT
#endif
