// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { isInsideShell } from './index';

describe('isInsideShell', () => {
  afterEach(() => document.documentElement.removeAttribute('data-vantorine-shell'));

  it('is false for a page the window did not mark', () => {
    expect(window.location.protocol).not.toBe('vantorine:');
    expect(isInsideShell()).toBe(false);
  });

  it('is true once the window relay has marked the page (development builds)', () => {
    document.documentElement.setAttribute('data-vantorine-shell', '');
    expect(isInsideShell()).toBe(true);
  });
});
