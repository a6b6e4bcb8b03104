// A core header of the fixture tree.
#pragma once
