// Changing the server on the login page: checked first, then kept where the next windows read it.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { buildSiteinfo, SERVER_ADDRESS_KEY, siteinfo, useServerAddress } from '@/config/siteinfo';
import { changeServerAddress, serverAddressError, type ServerProbe } from './server-address';

type W = Record<string, unknown>;
const w = window as unknown as W;
const original = { apiBase: siteinfo.baseUrl, pushUrl: siteinfo.ovix_host };
const WANTED = { apiBase: 'https://im.example.com/ ', pushUrl: ' wss://im.example.com/push' };

const answering: ServerProbe = { api: async () => null, push: async () => null };
const silent = () => new Promise<never>(() => {});

beforeEach(() => localStorage.clear());
afterEach(() => {
  delete w.__OVIX_BRIDGE__;
  delete w.__OVIX_CONFIG__;
  useServerAddress(original);
});

describe('server address', () => {
  it.each([
    [{ apiBase: 'im.example.com', pushUrl: 'wss://im.example.com' }, /服务器地址/],
    [{ apiBase: 'javascript:alert(1)', pushUrl: 'wss://im.example.com' }, /服务器地址/],
    [{ apiBase: 'https://user:pw@im.example.com', pushUrl: 'wss://im.example.com' }, /服务器地址/],
    [{ apiBase: 'https://im.example.com', pushUrl: 'https://im.example.com' }, /推送地址/],
    [{ apiBase: 'https://im.example.com', pushUrl: '' }, /推送地址/],
  ])('refuses %o', (address, complaint) => {
    expect(serverAddressError(address)).toMatch(complaint);
  });

  it.each([
    ['the API server refuses', { ...answering, api: async () => Promise.reject(new TypeError('Failed to fetch')) }, /服务器 https:\/\/im\.example\.com 没有应答/],
    ['the API server never answers', { ...answering, api: silent }, /服务器 https:\/\/im\.example\.com 没有应答/],
    ['the push server never answers', { ...answering, push: silent }, /推送服务器 wss:\/\/im\.example\.com\/push 没有应答/],
  ])('keeps the old server when %s', async (_, probe, complaint) => {
    expect(await changeServerAddress(WANTED, probe, 20)).toMatch(complaint);
    expect(localStorage.getItem(SERVER_ADDRESS_KEY)).toBeNull();
    expect(siteinfo.baseUrl).toBe(original.apiBase);
  });

  it('in a browser keeps the choice in local storage, where a new page finds it over the served addresses', async () => {
    expect(await changeServerAddress(WANTED, answering)).toBeNull();
    expect(siteinfo.baseUrl).toBe('https://im.example.com');
    expect(siteinfo.updateManifestUrl).toBe('https://im.example.com/app/update.json');
    expect(siteinfo.ovix_host).toBe('wss://im.example.com/push');
    w.__OVIX_CONFIG__ = { apiBase: 'http://127.0.0.1:1', pushUrl: 'ws://127.0.0.1:2' };
    const nextPage = buildSiteinfo();
    expect([nextPage.baseUrl, nextPage.ovix_host]).toEqual(['https://im.example.com', 'wss://im.example.com/push']);
  });

  it('inside the host hands the choice to the host, and says so when the host cannot keep it', async () => {
    const invoke = vi.fn(async () => null);
    w.__OVIX_BRIDGE__ = { label: 'main_login', invoke };
    expect(await changeServerAddress(WANTED, answering)).toBeNull();
    expect(invoke).toHaveBeenCalledWith('set_server_address', { apiBase: 'https://im.example.com', pushUrl: 'wss://im.example.com/push' });
    expect(localStorage.getItem(SERVER_ADDRESS_KEY)).toBeNull();

    useServerAddress(original);
    invoke.mockRejectedValueOnce('保存服务器地址失败：无法写入配置文件：/x');
    expect(await changeServerAddress(WANTED, answering)).toBe('保存服务器地址失败：无法写入配置文件：/x');
    expect(siteinfo.baseUrl).toBe(original.apiBase);
  });
});
