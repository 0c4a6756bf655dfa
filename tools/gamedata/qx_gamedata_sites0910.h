// The objects of the carnival town and its ball (level 9) and of the
// garden and its hall (level 10), each drawn into its rectangle: the
// basilica's front, a carnival mask, a dancer in costume, a masked couple;
// a samurai, an arched bridge, a pagoda, a suit of armour, a rug, a
// sword on its stand.
#pragma once

#include "gamedata/qx_gamedata_draw.h"

void qx_gamedata_carnival_basilica(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_carnival_mask(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_carnival_dancer(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_carnival_dancer1(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_carnival_dancer2(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_carnival_dancer3(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_carnival_dancer4(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_carnival_couple(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_carnival_waltzers1(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_carnival_waltzers2(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_carnival_waltzers3(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_carnival_ballpainting(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);

void qx_gamedata_garden_samurai(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_garden_bridge(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_garden_pagoda(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_garden_armour(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_garden_rug(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_garden_katana(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_garden_markedchest(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
