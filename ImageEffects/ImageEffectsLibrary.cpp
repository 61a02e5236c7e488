/*
 * Gives start-up one call that forwards to the generated unit references.
 */
#include "ImageEffects/ImageEffectsLibrary.h"

void RegisterImageEffectsLibrary() { LinkImageEffectsUnits(); }

VELTO_IMAGE_EFFECTS_UNIT(ImageEffectsLibrary)
