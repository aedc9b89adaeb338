/*
 * Defines the process-wide scene, starting without sprites and with zeroed numbers.
 */
#include "scene/scene_state.h"

SceneState Scene;
