// The release's version as the resources spell it. The build passes CORVANE_VERSION_MAJOR,
// _MINOR and _PATCH from its one version number; the texts are made from them here.
#pragma once

#define CORVANE_TEXT_OF(value) #value
#define CORVANE_TEXT(value) CORVANE_TEXT_OF(value)

#define CORVANE_VERSION_TEXT                                                                       \
    CORVANE_TEXT(CORVANE_VERSION_MAJOR)                                                            \
    "." CORVANE_TEXT(CORVANE_VERSION_MINOR) "." CORVANE_TEXT(CORVANE_VERSION_PATCH)

// The introduction dialog shows the major and minor version only.
#define CORVANE_INTRO_VERSION_TEXT                                                                 \
    "V " CORVANE_TEXT(CORVANE_VERSION_MAJOR) "." CORVANE_TEXT(CORVANE_VERSION_MINOR)

#define CORVANE_COMPANY_NAME "Veltrix Olvana"
#define CORVANE_PRODUCT_NAME "Corvane upgrade utility"
