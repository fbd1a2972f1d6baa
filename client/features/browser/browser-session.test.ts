import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BrowserSession, createBrowserState, LOAD_FAILED, type ViewPort } from './browser-session';
import { normalizeUrl, tabTitle } from './open';
import { holdBrowserView, releaseBrowserView } from './layer';
import { bus } from '@/features/shell/bus';

type Call = [string, ...unknown[]];

function fakeViews(failCreate = false) {
  const calls: Call[] = [];
  const record = (name: string) => (...args: unknown[]) => (calls.push([name, ...args]), Promise.resolve(null));
  const views: ViewPort = {
    create: (o) => (calls.push(['create', o.label, o.url, o.x, o.y, o.width, o.height]), failCreate ? Promise.reject('boom') : Promise.resolve(null)),
    setPosition: record('position'),
    setSize: record('size'),
    show: record('show'),
    hide: record('hide'),
    close: record('close'),
    focus: record('focus'),
  };
  return { views, calls, of: (name: string) => calls.filter((c) => c[0] === name) };
}

function session(views: ViewPort | null, rect = { x: 10.4, y: 20.6, width: 300.2, height: 0.2 }) {
  const closeBrowser = vi.fn();
  const s = new BrowserSession(createBrowserState(), {
    views,
    windowLabel: 'main',
    holderRect: () => rect,
    nextRender: () => Promise.resolve(),
    refreshExpanded: () => undefined,
    closeBrowser,
    setTimer: (fn, ms) => setTimeout(fn, ms),
    clearTimer: (id) => clearTimeout(id as number),
    requestFrame: (fn) => setTimeout(fn, 16),
    cancelFrame: (id) => clearTimeout(id as number),
  });
  return { s, closeBrowser };
}

const settle = () => vi.advanceTimersByTimeAsync(1000);

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('addresses and titles', () => {
  it.each([
    ['  ', ''],
    ['a.cn/x', 'https://a.cn/x'],
    ['HTTP://A.cn', 'HTTP://A.cn'],
    ['ftp://f.cn', 'ftp://f.cn'],
    ['git+ssh://g.cn', 'git+ssh://g.cn'],
    ['mailto:a@b.cn', 'https://mailto:a@b.cn'],
  ])('normalizeUrl(%j) = %j', (input, output) => expect(normalizeUrl(input)).toBe(output));

  it.each([
    ['https://a.cn/x', ' 标题 ', '标题'],
    ['https://a.cn:8080/x', '', 'a.cn:8080'],
    ['', '', '新标签页'],
  ])('the tab for %j titled %j is %j', (url, title, shown) => expect(tabTitle(url, title)).toBe(shown));
});

describe('inside the host', () => {
  it('gives each tab its own view over the holder and shows only the active one', async () => {
    const { views, calls, of } = fakeViews();
    const { s } = session(views);
    const first = s.addTab('a.cn');
    await settle();
    const second = s.addTab('https://b.cn', '乙');
    await settle();
    expect(Number(second.slice(1))).toBe(Number(first.slice(1)) + 1);
    expect(s.state.tabs.map((t) => t.title)).toEqual(['a.cn', '乙']);
    expect(of('create')).toEqual([
      ['create', `browser_page_${first}`, 'https://a.cn', 10, 21, 300, 1],
      ['create', `browser_page_${second}`, 'https://b.cn', 10, 21, 300, 1],
    ]);
    // The last show/hide of each view leaves only the second visible.
    const last = (label: string) => calls.filter((c) => (c[0] === 'show' || c[0] === 'hide') && c[1] === label).pop()?.[0];
    expect([last(`browser_page_${first}`), last(`browser_page_${second}`)]).toEqual(['hide', 'show']);
    expect(of('size')).toContainEqual(['size', `browser_page_${second}`, 300, 1]);

    await s.activate(first);
    expect(s.state.address).toBe('https://a.cn');
    expect(of('focus').pop()).toEqual(['focus', `browser_page_${first}`]);
    expect(of('create')).toHaveLength(2); // an existing view is reused
  });

  it('an empty tab has no view; a failed creation shows the error and keeps the tab', async () => {
    const { views, of } = fakeViews(true);
    const { s } = session(views);
    s.addTab('');
    await settle();
    expect(of('create')).toHaveLength(0);
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    s.state.address = 'c.cn';
    await s.navigate();
    expect(s.state.error).toBe(LOAD_FAILED);
    expect(s.state.tabs).toHaveLength(1);
    expect(s.hasView(s.state.activeKey)).toBe(false);
    expect(errors).toHaveBeenCalledWith('[internalBrowser] create', 'boom');
  });

  it('navigating replaces the view, and closing tabs moves on, then leaves with the last', async () => {
    const { views, of } = fakeViews();
    const { s, closeBrowser } = session(views);
    const a = s.addTab('https://a.cn');
    const b = s.addTab('https://b.cn');
    const c = s.addTab('https://c.cn');
    await settle();
    await s.activate(b);
    s.state.address = 'b2.cn/p';
    await s.navigate();
    expect(s.activeTab()).toMatchObject({ url: 'https://b2.cn/p', title: 'b2.cn' });
    expect(of('close')).toContainEqual(['close', `browser_page_${b}`]);
    expect(of('create').pop()).toEqual(['create', `browser_page_${b}`, 'https://b2.cn/p', 10, 21, 300, 1]);

    await s.closeTab(b);
    expect(s.state.activeKey).toBe(c); // the tab now at the closed one's place
    await s.closeTab(c);
    expect(s.state.activeKey).toBe(a);
    expect(closeBrowser).not.toHaveBeenCalled();
    await s.closeTab(a);
    expect(closeBrowser).toHaveBeenCalledOnce();
    expect(s.hasView(a) || s.hasView(b) || s.hasView(c)).toBe(false);
  });

  it('an overlay hides the views and late passes never show one over it', async () => {
    const { views, calls } = fakeViews();
    const { s } = session(views);
    const key = s.addTab('https://a.cn');
    await settle();
    s.restore(); // delayed passes pending at 120/360/800 ms
    s.setLayer(true);
    const mark = calls.length;
    await settle();
    expect(calls.slice(mark).filter((c) => c[0] === 'show')).toEqual([]);
    s.setLayer(false);
    await settle();
    expect(calls.slice(mark)).toContainEqual(['show', `browser_page_${key}`]);
  });

  it('the window shown again shows the same view, 220 ms after the last signal, and rebuilds only a lost one', async () => {
    const { views, of } = fakeViews();
    const { s } = session(views);
    const key = s.addTab('https://a.cn');
    await settle();
    const shows = of('show').length;
    s.scheduleRestoreAfterShown();
    await vi.advanceTimersByTimeAsync(100);
    s.scheduleRestoreAfterShown();
    await vi.advanceTimersByTimeAsync(200);
    expect(of('show')).toHaveLength(shows);
    await vi.advanceTimersByTimeAsync(30);
    expect(of('show').length).toBeGreaterThan(shows);
    expect(of('create')).toHaveLength(1);
    expect(of('close')).toEqual([['close', `browser_page_${key}`]]); // the label cleared before the one creation
  });

  it('the tab follows its page: address, title, and what reload, copy and open-outside use', async () => {
    const { views, of } = fakeViews();
    const { s } = session(views);
    const a = s.addTab('https://a.cn/start');
    const b = s.addTab('https://b.cn');
    await settle();
    await s.activate(a); // each tab has its view
    await s.activate(b);
    s.followView(`browser_page_${a}`, 'https://a.cn/next?q=1', '  ');
    s.followView(`browser_page_${b}`, 'https://b.cn/app#/inbox', '收件箱');
    s.followView('browser_page_elsewhere', 'https://evil.example/', 'x');
    expect(s.state.tabs.map((t) => [t.url, t.title])).toEqual([
      ['https://a.cn/next?q=1', 'a.cn'],
      ['https://b.cn/app#/inbox', '收件箱'],
    ]);
    expect(s.state.address).toBe('https://b.cn/app#/inbox'); // b is active
    await s.reload();
    expect(of('create').pop()?.[2]).toBe('https://b.cn/app#/inbox');

    s.openFromView(`browser_page_${a}`, 'https://c.cn/popup');
    s.openFromView('browser_page_elsewhere', 'https://d.cn/');
    await settle();
    expect(s.state.tabs.map((t) => t.url)).toEqual(['https://a.cn/next?q=1', 'https://b.cn/app#/inbox', 'https://c.cn/popup']);
    expect(s.activeTab()?.url).toBe('https://c.cn/popup');
  });

  it('after disposal nothing is shown or moved and every view is closed', async () => {
    const { views, calls } = fakeViews();
    const { s } = session(views);
    const key = s.addTab('https://a.cn');
    await settle();
    s.reposition();
    s.restore();
    await s.dispose();
    const mark = calls.length;
    await settle();
    expect(calls.slice(mark)).toEqual([]);
    expect(calls).toContainEqual(['close', `browser_page_${key}`]);
  });
});

describe('in a plain browser', () => {
  it('keeps tabs without views and reloads by reassigning the frame', async () => {
    const { s } = session(null);
    s.addTab('a.cn');
    await settle();
    await s.reload();
    expect(s.state.frameNonce).toBe(1);
    expect(s.hasView(s.state.activeKey)).toBe(false);
  });
});

describe('holdBrowserView / releaseBrowserView', () => {
  it('announces the first hold and the last release only, never going below zero', () => {
    const heard: unknown[] = [];
    const listener = (p: unknown) => heard.push(p);
    bus.on('browser-layer', listener);
    releaseBrowserView();
    holdBrowserView();
    holdBrowserView();
    releaseBrowserView();
    releaseBrowserView();
    releaseBrowserView();
    holdBrowserView();
    releaseBrowserView();
    bus.off('browser-layer', listener);
    expect(heard).toEqual([{ open: true }, { open: false }, { open: true }, { open: false }]);
  });
});
