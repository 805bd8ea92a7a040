// Which scene class stands behind each SceneType name ("Scene_Load" -> Scene_Load ...).
#pragma once

#include "shell/views/SceneBase.h"
#include "shell/views/ViewRegistry.h"

using SceneRegistry = ViewRegistry<SceneBase>;
