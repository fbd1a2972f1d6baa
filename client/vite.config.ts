import { defineConfig } from 'vitest/config';
import vue from '@vitejs/plugin-vue';
import { fileURLToPath } from 'node:url';

// The host's engine is Qt WebEngine 6.4 (Chromium 102): build for it, not for current browsers.
export default defineConfig({
  plugins: [vue()],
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
  },
});
