#include "ui/main/mainwindow.h"
