/*
 * Names the game's states and obstacle kinds, with fixed integer values.
 */
#pragma once

enum class GameState : int { Loading = 0, Menu = 1, Playing = 2, Paused = 3, Dying = 4, GameOver = 5 };

enum class ObstacleKind : int { Conflict = 0, Bug = 1 };

const char* GameStateName(GameState s);
