// The router as the link openers see it; the shell hands it over when it builds the router.
import type { Router, RouteLocationRaw } from 'vue-router';

let router: Router | null = null;

export function setBrowserRouter(value: Router | null): void {
  router = value;
}

export function currentRouteName(): string | null {
  const name = router?.currentRoute.value.name;
  return typeof name === 'string' ? name : null;
}

export function navigateTo(to: RouteLocationRaw): Promise<unknown> {
  if (router) return router.push(to);
  return Promise.resolve();
}

let lastFrom: string | null = null;

/** Remembers where the browser page was entered from, so closing it can go back there. */
export function installBrowserRouteTracking(r: Router): void {
  setBrowserRouter(r);
  r.afterEach((to, from) => {
    if (to.name === 'browser' && from.name !== 'browser') lastFrom = from.matched.length ? from.fullPath : null;
  });
}

export function previousRoute(): string | null {
  return lastFrom;
}
