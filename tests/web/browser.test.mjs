// Every browser case in one process, so that they share one Chromium (a fresh context each).
import './board.cases.mjs';
import './storage.cases.mjs';
import './input.cases.mjs';
import './service.cases.mjs';
import './restart.cases.mjs';
import './lesson.cases.mjs';
