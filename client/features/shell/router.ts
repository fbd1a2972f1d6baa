// History-style routes: the host serves index.html for every unknown path, so "/login" or "/about" work as window
// URLs.
import { createMemoryHistory, createRouter, createWebHistory, type RouterHistory } from 'vue-router';
import { inAuxiliaryWindow, isInDesktopHost } from '@/features/host';
import { loginWin, showWin } from '@/features/windows/helpers';
import { store } from '@/store';
import { routes } from './routes';
import { installGuard } from './guard';
import { dataStartup } from './session';
import { friendAliases } from './database';
import { installBrowser } from '@/features/browser/install';

/**
 * The host's scheme is a local one, and Chromium lets a page of a local origin change only the query and fragment
 * of its URL: a path-changing pushState throws, the router falls back to loading the page anew, and the window
 * loses the session it took from its URL. Inside the host the routes therefore live in memory, starting from the
 * window's own URL (which a reload keeps).
 */
function routerHistory(): RouterHistory {
  if (!isInDesktopHost()) return createWebHistory();
  const history = createMemoryHistory();
  history.replace(location.pathname + location.search + location.hash);
  return history;
}

export function buildRouter() {
  const router = createRouter({ history: routerHistory(), routes });
  installGuard(router, {
    store,
    inHost: isInDesktopHost,
    loginWin: () => loginWin(),
    auxiliaryWindow: inAuxiliaryWindow,
    showWin,
    dataStartup,
    friendAliases,
  });
  installBrowser(router);
  return router;
}

export { routes };
