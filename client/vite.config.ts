import { defineConfig } from 'vitest/config';
import vue from '@vitejs/plugin-vue';
import { fileURLToPath } from 'node:url';
import { cpSync, createReadStream, existsSync, statSync } from 'node:fs';
import { join, normalize } from 'node:path';
import type { Plugin } from 'vite';

// The skin pictures live under static/ and are addressed as "/static/skin/…" by the stored skin value, so they
// keep their names: copied as they are into the build, and served from the folder while developing.
function staticFolder(): Plugin {
  const folder = fileURLToPath(new URL('./static', import.meta.url));
  return {
    name: 'ovix-static-folder',
    configureServer(server) {
      server.middlewares.use('/static', (req, res, next) => {
        const file = join(folder, normalize(decodeURIComponent((req.url ?? '/').split('?')[0])));
        if (!file.startsWith(folder + '/') || !existsSync(file) || !statSync(file).isFile()) return next();
        createReadStream(file).pipe(res);
      });
    },
    writeBundle(options) {
      cpSync(folder, join(options.dir ?? 'dist', 'static'), { recursive: true });
    },
  };
}

// The host's engine is Qt WebEngine 6.4 (Chromium 102): build for it, not for current browsers.
export default defineConfig({
  plugins: [vue(), staticFolder()],
  base: '/',
  // The push frame bodies are bundled from the shared proto/ directory next to the client.
  server: { fs: { allow: ['.', '../proto'] } },
  resolve: { alias: { '@': fileURLToPath(new URL('.', import.meta.url)) } },
  build: {
    target: 'chrome102',
    cssTarget: 'chrome102',
    outDir: 'dist',
    assetsDir: 'assets',
    emptyOutDir: true,
    chunkSizeWarningLimit: 1500,
  },
  test: {
    environment: 'jsdom',
    include: ['**/*.test.ts'],
    exclude: ['node_modules/**', 'dist/**'],
    // Element Plus pulls its stylesheets in through its own modules; left to Node they fail to load (".css"),
    // handled by Vite they are ignored like every other stylesheet in tests.
    server: { deps: { inline: [/element-plus/] } },
  },
});
