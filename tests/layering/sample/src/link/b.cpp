#include "core/a.h"
#include "ui/common/messagebox.h"
#include <QtGui/QColor>
