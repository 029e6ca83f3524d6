// Component tests render whole screens in jsdom; on a machine busy with the
// C++ suites a screen can take more than the library's one second to answer,
// so every wait for an element allows five.
import { configure } from '@testing-library/react';

configure({ asyncUtilTimeout: 5000 });
