// The fixture tree's web engine module.
#pragma once
