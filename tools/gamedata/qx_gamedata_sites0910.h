// The objects of the carnival town and its ball (level 9) and of the
// garden and its hall (level 10), each drawn into its rectangle: the
// basilica's front, a carnival mask, the old painting of a ball; an arched
// bridge, a pagoda, a suit of armour, a rug, a sword on its stand, the
// hall's chest. The people of both are the table's
// (qx_gamedata_people.h).
#pragma once

#include "gamedata/qx_gamedata_draw.h"

void qx_gamedata_carnival_basilica(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_carnival_mask(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_carnival_ballpainting(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
// The ballroom itself, filling the rectangle: its panelled walls, the
// chandeliers, and the wide polished floor the guests stand and dance on.
void qx_gamedata_carnival_ballroom(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);

void qx_gamedata_garden_bridge(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_garden_pagoda(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_garden_armour(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_garden_rug(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_garden_katana(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_garden_markedchest(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
