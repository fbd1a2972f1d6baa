// The tabs of the in-app browser and the native child web views that show them. Inside the host each tab with an
// address gets a view placed over the page's empty holder; the session keeps the views glued to it through
// layout changes, overlays and the window being hidden and shown. Outside the host there are no views and the
// page shows the active tab in an inline frame.
import { normalizeUrl, tabTitle, hostOf } from './open';

interface BrowserTab {
  key: string;
  url: string;
  title: string;
}

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

interface BrowserState {
  tabs: BrowserTab[];
  activeKey: string;
  address: string;
  error: string;
  /** Bumped to make the inline frame load its address again (plain browser reload). */
  frameNonce: number;
}

/** The host's child web views, as the session uses them; every call may reject. */
export interface ViewPort {
  create(o: { windowLabel: string; label: string; url: string } & Rect): Promise<unknown>;
  setPosition(label: string, x: number, y: number): Promise<unknown>;
  setSize(label: string, width: number, height: number): Promise<unknown>;
  show(label: string): Promise<unknown>;
  hide(label: string): Promise<unknown>;
  close(label: string): Promise<unknown>;
  focus?(label: string): Promise<unknown>;
}

interface SessionDeps {
  /** Null outside the host. */
  views: ViewPort | null;
  windowLabel: string;
  /** The holder element's rectangle in window coordinates, or null when it is not on the page. */
  holderRect(): Rect | null;
  nextRender(): Promise<void>;
  /** Recomputes the expanded rectangle when the page is expanded. */
  refreshExpanded(): void;
  /** Leaves the page once no tab is left. */
  closeBrowser(): void;
  setTimer(fn: () => void, ms: number): unknown;
  clearTimer(id: unknown): void;
  requestFrame(fn: () => void): unknown;
  cancelFrame(id: unknown): void;
}

export const VIEW_PREFIX = 'browser_page_';
export const LOAD_FAILED = '内置浏览器加载失败，可尝试用系统浏览器打开';

let tabCounter = 0;
const ignore = () => undefined;

export function createBrowserState(): BrowserState {
  return { tabs: [], activeKey: '', address: '', error: '', frameNonce: 0 };
}

/** Rounded, with width and height at least 1. */
function roundRect(r: Rect): Rect {
  return {
    x: Math.round(r.x),
    y: Math.round(r.y),
    width: Math.max(1, Math.round(r.width)),
    height: Math.max(1, Math.round(r.height)),
  };
}

export class BrowserSession {
  disposed = false;
  layerOpen = false;
  restoring = false;
  private readonly views = new Map<string, string>(); // tab key -> view label
  private readonly timers = new Set<unknown>();
  private frame: unknown = null;
  private repositionSeq = 0;
  private shownTimer: unknown = null;

  constructor(readonly state: BrowserState, private readonly deps: SessionDeps) {}

  get inHost(): boolean {
    return this.deps.views !== null;
  }

  activeTab(): BrowserTab | undefined {
    return this.state.tabs.find((t) => t.key === this.state.activeKey);
  }

  hasView(key: string): boolean {
    return this.views.has(key);
  }

  addTab(url: string, title = ''): string {
    const normalized = normalizeUrl(url);
    tabCounter += 1;
    const key = 't' + tabCounter;
    this.state.tabs.push({ key, url: normalized, title: tabTitle(normalized, title) });
    void this.activate(key);
    return key;
  }

  async activate(key: string): Promise<void> {
    const tab = this.state.tabs.find((t) => t.key === key);
    if (!tab) return;
    this.state.activeKey = key;
    this.state.address = tab.url;
    this.state.error = '';
    await this.deps.nextRender();
    if (this.state.activeKey !== key) return;
    await this.ensureView(tab);
    await this.showOnly(key);
    const label = this.views.get(key);
    if (label) await this.deps.views?.focus?.(label).catch(ignore);
    this.place();
  }

  async closeTab(key: string): Promise<void> {
    const index = this.state.tabs.findIndex((t) => t.key === key);
    if (index < 0) return;
    await this.closeView(key, true);
    this.state.tabs.splice(index, 1);
    if (this.state.tabs.length === 0) {
      this.deps.closeBrowser();
      return;
    }
    if (this.state.activeKey === key) {
      const next = this.state.tabs[Math.min(index, this.state.tabs.length - 1)];
      await this.activate(next.key);
    }
  }

  /** Enter in the address field: the active tab loads the field's address in a new view. */
  async navigate(): Promise<void> {
    const url = normalizeUrl(this.state.address);
    const tab = this.activeTab();
    if (!url || !tab) return;
    await this.closeView(tab.key);
    tab.url = url;
    tab.title = hostOf(url) || '新标签页';
    this.state.address = url;
    this.state.error = '';
    await this.ensureView(tab);
    await this.showOnly(tab.key);
    this.place();
  }

  async reload(): Promise<void> {
    const tab = this.activeTab();
    if (!tab) return;
    if (!this.inHost) {
      this.state.frameNonce += 1;
      return;
    }
    await this.closeView(tab.key);
    this.state.error = '';
    await this.ensureView(tab);
    await this.showOnly(tab.key);
    this.place();
  }

  async ensureView(tab: BrowserTab): Promise<void> {
    const views = this.deps.views;
    if (!views || !tab.url || this.disposed) return;
    if (this.views.has(tab.key)) return;
    const holder = this.deps.holderRect();
    if (!holder) return;
    const label = VIEW_PREFIX + tab.key;
    await views.close(label).catch(ignore);
    try {
      await views.create({ windowLabel: this.deps.windowLabel, label, url: tab.url, ...roundRect(holder) });
    } catch (err) {
      console.error('[internalBrowser] create', err || '网页视图创建失败');
      this.state.error = LOAD_FAILED;
      return;
    }
    if (this.disposed || !this.state.tabs.includes(tab)) {
      // The page was left or the tab closed while the view was on its way.
      await views.close(label).catch(ignore);
      return;
    }
    this.views.set(tab.key, label);
  }

  async showOnly(key: string): Promise<void> {
    const views = this.deps.views;
    if (!views) return;
    const calls = [...this.views].map(([k, label]) => (k === key ? views.show(label) : views.hide(label)).catch(ignore));
    await Promise.all(calls);
  }

  /** Moves every view onto the holder; requests are coalesced to one per animation frame. */
  place(): void {
    if (this.disposed || !this.deps.views || this.frame !== null) return;
    this.frame = this.deps.requestFrame(() => {
      this.frame = null;
      this.placeNow();
    });
  }

  private placeNow(): void {
    const views = this.deps.views;
    const holder = this.deps.holderRect();
    if (this.disposed || !views || !holder) return;
    const r = roundRect(holder);
    for (const label of this.views.values()) {
      views.setPosition(label, r.x, r.y).catch(ignore);
      views.setSize(label, r.width, r.height).catch(ignore);
    }
  }

  /** After a layout change: place now and again while late layout passes settle. */
  reposition(): void {
    const seq = ++this.repositionSeq;
    const pass = () => {
      if (this.disposed || seq !== this.repositionSeq) return;
      this.deps.refreshExpanded();
      this.place();
    };
    this.deps.refreshExpanded();
    void this.deps.nextRender().then(() => {
      if (!this.disposed && seq === this.repositionSeq) this.place();
    });
    for (const ms of [120, 320, 650]) this.later(pass, ms);
  }

  /** Overlay above the page: the views hide while it is open. */
  setLayer(open: boolean): void {
    this.layerOpen = open;
    if (open) {
      const views = this.deps.views;
      if (views) for (const label of this.views.values()) views.hide(label).catch(ignore);
    } else {
      this.restore();
    }
  }

  /** Shows the active tab again (overlay gone, window focused). */
  restore(): void {
    if (this.disposed || this.layerOpen) return;
    const key = this.state.activeKey;
    const pass = () => {
      if (this.disposed || this.layerOpen || this.state.activeKey !== key) return;
      void this.showOnly(key);
      this.place();
    };
    pass();
    for (const ms of [120, 360, 800]) this.later(pass, ms);
  }

  /**
   * The window was shown again (220 ms after the last signal): the views were hidden with it and kept their pages,
   * so the active one is shown and placed again, and only a view that is gone is built anew. Rebuilding a live view
   * would lose where its page had got to (links followed, forms filled, scroll).
   */
  scheduleRestoreAfterShown(): void {
    if (this.shownTimer !== null) this.deps.clearTimer(this.shownTimer);
    this.shownTimer = this.deps.setTimer(() => {
      this.shownTimer = null;
      void this.restoreAfterShown();
    }, 220);
  }

  private async restoreAfterShown(): Promise<void> {
    if (this.disposed || this.layerOpen || this.restoring) return;
    this.restoring = true;
    try {
      const tab = this.activeTab();
      if (tab) await this.ensureView(tab);
      this.restore();
    } catch (err) {
      console.error('[internalBrowser] restore', err);
    } finally {
      this.restoring = false;
    }
  }

  /** The view of a tab went elsewhere within its page (a link, pushState) or retitled: the tab follows it. */
  followView(label: string, url: string, title: string): void {
    const tab = this.tabOfView(label);
    if (!tab || !url) return;
    tab.url = url;
    tab.title = tabTitle(url, title);
    if (tab.key === this.state.activeKey) this.state.address = url;
  }

  /** A page of one of this session's views asked for a new window: it opens as a new tab. */
  openFromView(label: string, url: string): void {
    if (this.tabOfView(label) && url) this.addTab(url);
  }

  private tabOfView(label: string): BrowserTab | undefined {
    const key = [...this.views].find(([, l]) => l === label)?.[0];
    return key === undefined ? undefined : this.state.tabs.find((t) => t.key === key);
  }

  async closeAllViews(): Promise<void> {
    await Promise.all([...this.views.keys()].map((key) => this.closeView(key)));
  }

  /** Leaving the route or unmounting: nothing may show or move a view afterwards. */
  async dispose(): Promise<void> {
    this.disposed = true;
    for (const id of this.timers) this.deps.clearTimer(id);
    this.timers.clear();
    if (this.shownTimer !== null) this.deps.clearTimer(this.shownTimer);
    this.shownTimer = null;
    if (this.frame !== null) this.deps.cancelFrame(this.frame);
    this.frame = null;
    await this.closeAllViews();
  }

  private async closeView(key: string, logFailure = false): Promise<void> {
    const label = this.views.get(key);
    if (!label) return;
    this.views.delete(key);
    try {
      await this.deps.views?.close(label);
    } catch (err) {
      if (logFailure) console.error('[internalBrowser] close', err);
    }
  }

  private later(fn: () => void, ms: number, evenWhenDisposed = false): void {
    const id = this.deps.setTimer(() => {
      this.timers.delete(id);
      if (evenWhenDisposed || !this.disposed) fn();
    }, ms);
    this.timers.add(id);
  }
}
