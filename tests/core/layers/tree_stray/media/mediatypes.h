// The fixture tree's plain media types.
#pragma once
