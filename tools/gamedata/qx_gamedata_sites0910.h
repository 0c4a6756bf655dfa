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
// The town's square by night and one of its canals between the houses
// (places, each filling its rectangle); a gondola; the sweets stall with
// its ribbons; the mask seller's stand; the palace's ballroom (a place);
// the musicians on their dais; a velvet curtain; steps down to the water;
// the dancer's locket open on its note, open and empty, dropped shut.
void qx_gamedata_carnival_square(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_carnival_canal(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_carnival_gondola(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_carnival_sweetstall(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_carnival_buffet(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_carnival_maskstall(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_carnival_ballroom(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
// The ballroom's floor alone (a place: where the dance's rows stand).
void qx_gamedata_carnival_ballfloor(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_carnival_musicians(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_carnival_curtain(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_carnival_steps(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_carnival_locketnote(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_carnival_locketempty(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_carnival_locket(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);

void qx_gamedata_garden_bridge(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_garden_pagoda(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_garden_armour(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_garden_rug(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_garden_swordstand(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_garden_katana(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_garden_markedchest(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);

// The dojo's garden (a place): its wall, pines and raked gravel; the
// dojo's hall seen from the garden; its sliding door alone; the pond with
// its carp; inside the hall (a place); the mountain's shrine, and inside
// it (a place); the print of the chest's carving on its sheet.
void qx_gamedata_garden_ground(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_garden_dojo(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_garden_dojodoor(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_garden_pond(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_garden_hall(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_garden_shrine(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_garden_shrineinside(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
void qx_gamedata_garden_print(qx_gamedata_canvas& c, double x1, double y1, double x2, double y2);
