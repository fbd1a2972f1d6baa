// What the in-app browser adds to every window's root: web links clicked anywhere open in the browser page, and
// safety nets that remove browser views the page failed to remove when the route moves elsewhere.
import type { Router } from 'vue-router';
import { closeBrowserWebviews, currentLabel, isInDesktopHost, webviews } from '@/features/host';
import { VIEW_PREFIX } from './browser-session';
import { openInternalBrowser } from './open';
import { installBrowserRouteTracking } from './route-port';

const ignore = () => undefined;

/**
 * This window's browser views; another window's navigation must not take the main window's tabs away. The list
 * comes back later than it was asked for: a browser page opened in the meantime keeps its views.
 */
async function closeOrphanViews(router: Router): Promise<void> {
  const here = currentLabel();
  const views = await webviews.list().catch(() => []);
  if (router.currentRoute.value.name === 'browser') return;
  const orphans = views.filter((v) => v.label.startsWith(VIEW_PREFIX) && v.windowLabel === here);
  await Promise.all(orphans.map((v) => webviews.close(v.label).catch(ignore)));
}

function onLinkClick(event: MouseEvent): void {
  if (event.defaultPrevented || event.button !== 0) return;
  const link = (event.target as Element | null)?.closest?.('a[href]');
  const href = link?.getAttribute('href')?.trim() ?? '';
  // A download link stays a download.
  if (!link || link.hasAttribute('download') || !/^https?:\/\//i.test(href)) return;
  event.preventDefault();
  openInternalBrowser(href, link.textContent ?? '');
}

export function installBrowser(router: Router): void {
  installBrowserRouteTracking(router);
  if (!isInDesktopHost()) return;
  document.addEventListener('click', onLinkClick);
  router.beforeEach((to) => {
    if (to.name !== 'browser') void closeOrphanViews(router);
  });
  // A late pass must not close the views of a browser page opened in the meantime.
  const closeUnlessBrowsing = () => {
    if (router.currentRoute.value.name !== 'browser') void closeOrphanViews(router);
  };
  router.afterEach((to, from) => {
    if (to.name !== 'browser') {
      closeUnlessBrowsing();
      setTimeout(closeUnlessBrowsing, 200);
      setTimeout(closeUnlessBrowsing, 800);
    }
    if (from.path === '/browser' && to.path !== '/browser') {
      closeBrowserWebviews().catch((e) => console.warn('关闭内置浏览器视图失败', e));
    }
  });
}
