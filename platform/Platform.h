#pragma once
// Everything the game takes from the platform layer.
#include "platform/Clock.h"
#include "platform/FileReader.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "platform/InputDevice.h"
#include "platform/Net.h"
#include "platform/Random.h"
#include "platform/Sound.h"
#include "platform/System.h"
#include "platform/TextInput.h"
#include "platform/Window.h"
