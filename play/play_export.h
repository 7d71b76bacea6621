/*
 * Exports marked symbols while this library builds, and imports them elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VESMIRA_PLAY_BUILD)
#define VESMIRA_PLAY_EXPORT Q_DECL_EXPORT
#else
#define VESMIRA_PLAY_EXPORT Q_DECL_IMPORT
#endif
