/// <reference types="vitest" />
import { defineConfig } from 'vitest/config';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('.', import.meta.url));

// The production build is embedded into the desktop program (compressed at
// build time), so it must be self-contained: one page, one module script, one
// stylesheet, no inline script or style (the window's content-security policy
// only admits scripts by source and by hash), no asset inlined as data URL.
export default defineConfig({
  root,
  base: '/',
  publicDir: false,
  esbuild: { jsx: 'automatic' },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    target: 'es2022',
    rollupOptions: {
      output: { inlineDynamicImports: true },
    },
  },
  // Development server: only a development build of the desktop program
  // points its window here.
  server: { host: 'localhost', port: 1420, strictPort: true },
  test: {
    // Dialog tests render whole screens in jsdom: on a machine busy with the
    // C++ suites they can take several seconds, so a slow run is not a failure.
    testTimeout: 30_000,
    // Logic runs in plain Node; components (*.test.tsx) get a DOM.
    projects: [
      { extends: true, test: { name: 'logic', include: ['src/**/*.test.ts'], environment: 'node' } },
      {
        extends: true,
        test: { name: 'components', include: ['src/**/*.test.tsx'], environment: 'jsdom', setupFiles: ['src/testSetup.ts'] },
      },
    ],
  },
});
