/*
 * Defines the declared categories; debug messages print only when a logging rule enables them.
 */
#include "diagnostics/logging.h"

Q_LOGGING_CATEGORY(lcBrowser, "nvk.browser", QtInfoMsg)
Q_LOGGING_CATEGORY(lcWorkflow, "nvk.workflow", QtInfoMsg)
