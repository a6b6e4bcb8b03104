// A core header of the fixture tree that stays in its layer.
#pragma once
#include <QObject>
