/*
 * Exports marked declarations while VESMIRA_APP_BUILD is defined, otherwise imports them.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VESMIRA_APP_BUILD)
#define VESMIRA_APP_EXPORT Q_DECL_EXPORT
#else
#define VESMIRA_APP_EXPORT Q_DECL_IMPORT
#endif
