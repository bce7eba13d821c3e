// Built against one layer at a time by the layer checks: must fail, SDL is not in its reach.
#include <SDL.h>
