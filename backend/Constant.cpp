#include "backend/Constant.h"

std::string Constant::YsxyUrl;
