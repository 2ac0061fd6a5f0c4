/*
 * Defines Manager as an empty, complete type and includes nothing.
 */
#pragma once
struct Manager {};
